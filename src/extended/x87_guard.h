// Holds the x87 control word at the program's own setting for as long as it lives and gives the
// caller's back when it ends, exceptions included. Two instructions each way; tested in
// tests/library.
#pragma once

#include <cstdint>

namespace vesqor {

#if !(defined(__x86_64__) || defined(__i386__))

// No x87 here: the software type rounds by itself, and nothing else reads an x87 setting.
class x87_guard {
 public:
  x87_guard() noexcept {}
  x87_guard(const x87_guard&) = delete;
  x87_guard& operator=(const x87_guard&) = delete;
};

#else

// Every extended operation rounds as the x87 control word says. A process starts with 0x037F:
// a 64-bit significand, rounding to nearest, every exception masked (an overflow gives inf, 0/0
// gives nan). A host that set double precision (some runtimes and plugins do) would round every
// step of the sweep to 53 bits; the guard sets 0x037F for the library's work. A thread does not
// inherit it everywhere (Linux copies it to a new thread, Windows starts threads at 0x027F), so
// every thread that solves holds a guard of its own.
// The software-extended build holds it too on x86: its arithmetic needs no x87, but glibc's
// printf rounds the last digit of an answer's line as the x87 control word says.
class x87_guard {
 public:
  static constexpr uint16_t program_word = 0x037F;

  x87_guard() noexcept : caller_(control_word()) {
    if (caller_ != program_word) set_control_word(program_word);
  }
  ~x87_guard() {
    if (caller_ == program_word) return;
    // The flags this work raised (inexact at the least) would trap at the caller's next x87
    // instruction if its word unmasks them: they are cleared first.
    asm volatile("fnclex" : : : "memory");
    set_control_word(caller_);
  }
  x87_guard(const x87_guard&) = delete;
  x87_guard& operator=(const x87_guard&) = delete;

  static uint16_t control_word() noexcept {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
  }
  static void set_control_word(uint16_t word) noexcept {
    asm volatile("fldcw %0" : : "m"(word) : "memory");
  }

 private:
  uint16_t caller_;
};

#endif

}  // namespace vesqor

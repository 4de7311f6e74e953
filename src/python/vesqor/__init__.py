# The package vesqor: the compiled module's functions, and the types of their arguments and of the
# explanation (vesqor.types). Importing it loads the compiled module; tested in tests/python.
"""Solve skip-or-score scheduling test cases as the vesqor program does, format their answers and
explain them: solve, solve_many, solve_arrays, solve_file, answer_text and explain (see help() of
each). solve_many, solve_arrays and solve_file return numpy arrays of float64.

items, wherever a function takes them, is a sequence of (length, segments): segments a sequence of
(start, end, rate) or an integer numpy array of shape (m, 3), every value an int or numpy integer
(not a bool) within 32 bits. Items and segments in error messages are counted from 0, as Python
indexes them; the explanation counts them from 1, as vesqor-explain does. Every function releases
the GIL while it solves, so threads solve on separate cores.

The types for annotations are in vesqor.types and here: Items for the argument items, Case for a
test case of solve_many, IntArray and SegmentArray for solve_arrays' columns, Answers for the arrays
of answers, Explanation for what explain returns.
"""
# The compiled module: solve, solve_many, solve_arrays, solve_file, answer_text, and explain in a
# build with GMP.
from vesqor._vesqor import *
from vesqor._vesqor import __version__ as __version__
from vesqor.types import Answers as Answers
from vesqor.types import AnswerStep as AnswerStep
from vesqor.types import Block as Block
from vesqor.types import BoundPrice as BoundPrice
from vesqor.types import Case as Case
from vesqor.types import Explanation as Explanation
from vesqor.types import IntArray as IntArray
from vesqor.types import Item as Item
from vesqor.types import Items as Items
from vesqor.types import OptimalityBound as OptimalityBound
from vesqor.types import ScheduleRow as ScheduleRow
from vesqor.types import SegmentArray as SegmentArray
from vesqor.types import Segment as Segment
from vesqor.types import SegmentRef as SegmentRef
from vesqor.types import Segments as Segments

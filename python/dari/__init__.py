"""dari: the dari library's statistics and numerics over NumPy arrays.

Arrays go in as NumPy arrays (or anything array-like: lists, slices of any
strides, either memory order); results come back as NumPy arrays. Indices are
0-based and matrices have shape (rows, columns). Errors of the library raise
dari.Error or one of its subclasses with the library's message.

Long computations accept progress= (a callable receiving the progress value),
release the GIL while they run and stop on Ctrl-C. They run one at a time in a
process, because the library's progress state is process-wide.
"""

from . import _dari
from ._dari import *  # noqa: F401,F403

__version__ = _dari.__version__
__all__ = [name for name in dir(_dari) if not name.startswith("_")]

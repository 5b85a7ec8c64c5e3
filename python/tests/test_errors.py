"""Library exceptions become dari.Error subclasses carrying the library's text."""
import numpy as np
import pytest

import dari


ERROR_CLASSES = ["MathError", "ConvertError", "StreamError", "FileOpenError", "VectorError", "MatrixError",
                 "Math1Error", "Math2Error", "MathExpError", "StatisError", "DataTableError", "FourierError",
                 "WaveletError", "ComplexError", "SLineError"]


@pytest.mark.parametrize("name", ERROR_CLASSES)
def test_every_error_class_derives_from_dari_error(name):
    cls = getattr(dari, name)
    assert issubclass(cls, dari.Error) and issubclass(dari.Error, Exception)
    assert cls.__module__ == "dari"


def test_stream_errors_are_os_errors():
    assert issubclass(dari.StreamError, OSError) and issubclass(dari.FileOpenError, dari.StreamError)


@pytest.mark.parametrize(
    "call, cls, message",
    [
        (lambda: dari.gmean([1.0, -2.0, 3.0]), dari.VectorError,
         'Component "": negative argument passed to GeometricMean'),
        (lambda: dari.hmean([1.0, 0.0, 3.0]), dari.VectorError,
         'Component "": negative or zero argument passed to HarmonicMean'),
        (lambda: dari.gmean([[1.0, -2.0], [3.0, 4.0]]), dari.MatrixError,
         'Component "": negative argument passed to GeometricMean'),
    ],
)
def test_library_errors_keep_class_and_message(call, cls, message):
    with pytest.raises(cls) as info:
        call()
    assert str(info.value) == message


def test_bad_python_arguments_are_type_and_value_errors():
    with pytest.raises(TypeError):
        dari.mean("abc")
    with pytest.raises(TypeError):
        dari.mean([1.0, 2.0], axis=0.5)
    with pytest.raises(ValueError, match="out of bounds"):
        dari.mean(np.ones((2, 2)), axis=2)
    with pytest.raises(ValueError, match="1-D or 2-D"):
        dari.mean(np.ones((2, 2, 2)))

function expect_equal(actual, expected, what)
%EXPECT_EQUAL Raises an error naming WHAT unless ACTUAL equals EXPECTED exactly.
  if ~isequal(actual, expected)
    if ischar(expected)
      error('%s: got "%s", expected "%s"', what, actual, expected);
    end
    error('%s: got %s, expected %s', what, mat2str(actual), mat2str(expected));
  end
end

function tractus_say_dictionary_test()
%TRACTUS_SAY_DICTIONARY_TEST tractus_say reads the pronouncing dictionary at the first text and
%keeps it for the session, for every speaker: a change to the file after that is not seen.
%Run in a fresh Octave, whose first text is spoken from a copy of the data in the current
%folder.
  source_dir = pwd;
  scratch = tempname();
  mkdir(scratch);
  cleanup = onCleanup(@() remove_scratch(scratch, source_dir));
  copy_data(source_dir, scratch);
  cd(scratch);
  dictionary = fullfile('data', 'english', 'cmudict.txt');
  lines = fileread(dictionary);
  pronounce = @(phones) write_bytes(dictionary, strrep(lines, sprintf('\nhello HH AH0 L OW1\n'), ...
                                                       sprintf('\nhello %s\n', phones)));
  pronounce('HH AA0 L OW1');
  [~, ~, first] = tractus_say('text', 'Hello.');
  expect_equal(first(2).phone, 'AA0', 'the first text read from the dictionary');
  pronounce('HH IY0 L OW1');
  [~, ~, again] = tractus_say('text', 'Hello.');
  expect_equal(again(2).phone, 'AA0', 'the dictionary kept');
  [~, ~, female] = tractus_say('text', 'Hello.', 'speaker', 'female');
  expect_equal(female(2).phone, 'AA0', 'the dictionary kept for another speaker');
end

function write_text(file, text)
%WRITE_TEXT Writes TEXT into FILE, replacing what it held.
  handle = fopen(file, 'w');
  fwrite(handle, text);
  fclose(handle);
end

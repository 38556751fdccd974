## [example, text] = help_example (name, phrases)
##
## The help text of the function `name`, which must contain every text of the cell
## array phrases, and the code of its Example section (from the "Example" heading
## to "See also"), which must not be empty, for the caller to run.
function [example, text] = help_example (name, phrases)
  text = get_help_text (name);
  for phrase = phrases
    assert (! isempty (strfind (text, phrase{1})), "help of %s lacks %s", name, phrase{1});
  endfor
  [~, heading_end] = regexp (text, '^\s*Example\s*$', "once", "lineanchors");
  assert (! isempty (heading_end), "the help of %s has no Example heading", name);
  example = text(heading_end + 1:end);
  example = example(1:regexp (example, 'See also', "once") - 1);
  assert (! isempty (strtrim (example)), "the Example of %s is empty", name);
endfunction

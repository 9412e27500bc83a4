// Scripts run in this process: a table of small recording functions in place of the
// installer's, and payloads whose archive 0 holds the scripts.
#pragma once
#include "tests/support/archive_files.h"
#include "installer/payload_writer.h"
#include "script/script_function.h"
#include "tests/support/test_support.h"

#include <string>
#include <utility>
#include <vector>

namespace trellis_test {

// What t_record received, one text per call; an omitted argument is recorded as "<omitted>".
std::vector<std::string>& recorded();

// t_record, t_echo (its arguments, each as [text] or <omitted>), t_long N (N times "x"),
// t_novalue, t_noneset, t_bad (error 40), t_threadid (the caller's toolkit thread id),
// t_enter / t_leave (count scripts inside at once).
void use_test_functions();
int most_inside_at_once();

// Archive 0 made of these (name, text) entries becomes the own file's only package; the
// header carries `settings`, which load_header has read when this returns.
void use_scripts(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& scripts);
void use_scripts(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& scripts,
                 const PayloadSettings& settings);


}  // namespace trellis_test

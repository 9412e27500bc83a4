// The header's request lists: entries of comma-separated fields, each entry tagged with
// the package it belongs to.
#pragma once
#include <string>
#include <vector>

// Every comma ends a field; an entry is complete after `fields` fields, and the end of the
// list completes the entry in progress. Missing fields are empty.
std::vector<std::vector<std::string>> split_request_list(const char* list, std::size_t fields);

// Whether the package number field names a package 1 to 19 that is selected.
bool request_package_selected(const std::string& field);

// A field with its placeholders replaced, in the order and with the values expand_placeholders
// uses, but with the limit on the expanded text alone: a field longer than EXPANSION_MAX that
// its placeholders shorten still fits. False when the expansion is longer than EXPANSION_MAX.
bool expand_request_text(const std::string& text, std::string& out);

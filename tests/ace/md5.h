// MD5 of a byte string as lower-case hex, to compare with the published sums of the real archives.
#pragma once
#include <string>
#include <vector>

std::string md5_hex(const std::vector<unsigned char>& data);

#pragma once

#include <string>

// Reads a vertex and a fragment shader from the resources. True, with both
// sources filled, when both files are found and neither is empty; otherwise
// false and the two strings are left as they were.
bool readShaderSources(const char* vertexFile, const char* fragmentFile, std::string& vertexSource,
                       std::string& fragmentSource);

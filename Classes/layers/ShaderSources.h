#pragma once

#include <string>

// Reads a vertex and a fragment shader from the resources. True, with both
// sources filled, when both files are found and neither is empty; otherwise
// false and the two strings are left as they were. A file whose text was
// kept (keepShaderSource) is not read again.
bool readShaderSources(const char* vertexFile, const char* fragmentFile, std::string& vertexSource,
                       std::string& fragmentSource);

// Keeps `text` as what the shader file at `fullPath` holds, for the life of
// the process: the start reads its shaders once, and the graphs' layers,
// made again with every view, take them from here. Main thread only.
void keepShaderSource(const std::string& fullPath, std::string text);
// The text kept for the file at `fullPath`, or null.
const std::string* keptShaderSource(const std::string& fullPath);

#pragma once

#include <string>

// Operating-system questions the analytics record and the support e-mail
// ask. Application::getOSVersion and Application::getCountryCode answer
// through these.

// The operating system the program runs on ("Linux" here), as capture
// files and usage records name it.
const char* operatingSystemName();

// The processor architecture: "x86", "x64", "ARM", "IA64", "ARM64" or
// "Unknown". The kernel's machine is reported, so a 32-bit build on a
// 64-bit system answers for the system.
std::string getProcessorArchitecture();

// The architecture name for a uname machine string.
std::string architectureFromMachine(const std::string& machine);

// The first four numbers of a kernel release text as "a.b.c.d" (missing
// numbers are 0); "--" when it holds none.
std::string osVersionFromRelease(const std::string& release);

// The country part of a locale name ("de_CH.UTF-8" gives "CH"), at most
// three characters; empty when the name has none.
std::string countryFromLocale(const std::string& locale);

// The locale that names the user's language: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty.
std::string userLocaleName();

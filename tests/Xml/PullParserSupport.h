#pragma once

#include "Common/LogCapture.h"
#include <mutex>
#include <ostream>
#include <string>
#include <vector>
#include "Core/Io/IStream.h"
#include "Core/Log/Log.h"
#include "Xml/XmlPullParser.h"

// Helpers shared by the pull parser's tests.
namespace korvane::xml
{

// Lets test messages show kinds by name.
void PrintTo(PullEventKind kind, std::ostream* out);

}

namespace korvane::xml::test
{

using korvane::test::LogCapture;

// A readable stream over bytes it owns.
Ref<IStream> streamOver(const std::string& bytes);

// One event as short text: "<" name and attributes, "</" name, "T" text, "[" and "]" for the
// document's ends, "-" for None. Characters outside printable ASCII appear as \uXXXX.
std::wstring describe(const PullEvent& event);

/*! Pulls every event up to and including DocumentEnd or None (at most `limit`) and describes
 * them, joined by blanks.
 */
std::wstring pullAll(XmlPullParser& parser, int limit = 1000000);

std::wstring pullAll(const std::string& document);

// Runs a shell command; its standard output, or an empty string when it failed.
std::string runCommand(const std::string& command);

std::string readFile(const std::string& path);

void writeFile(const std::string& path, const std::string& bytes);

// A fresh folder for this test's files.
std::string makeTempFolder();

}

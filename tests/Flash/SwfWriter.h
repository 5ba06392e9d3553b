#pragma once

#include "Common/JpegCompressor.h"
#include "Tools/Swf/SwfWriter.h"

// The movie tests name the SWF writer through their own namespace.
namespace korvane::flash::test
{

using namespace korvane::swf;
using korvane::test::jpegTables;
using korvane::test::jpegImage;

}

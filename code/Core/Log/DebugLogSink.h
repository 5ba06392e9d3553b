#pragma once

#include "Core/Log/ILogSink.h"

namespace korvane
{

//! Target of the debug stream: "(<thread id>) <line>" and CR LF to the debugger output only.
class DebugLogSink : public ILogSink
{
public:
	constexpr DebugLogSink() = default;

	void log(const std::wstring& line) override;
};

}

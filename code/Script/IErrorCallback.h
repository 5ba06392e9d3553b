#pragma once

#include <cstdint>
#include <string>

namespace korvane::script
{

//! Receives the load errors of IScriptContext::executeScript in place of the log.
class IErrorCallback
{
public:
	virtual ~IErrorCallback() = default;

	virtual void syntaxError(int32_t line, const std::wstring& message) = 0;

	virtual void otherError(const std::wstring& message) = 0;
};

}

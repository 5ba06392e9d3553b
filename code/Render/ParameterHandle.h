#pragma once

#include <cstdint>
#include <string>

namespace korvane::render
{

/*! The handle of a shader parameter, technique or combination switch name: handed out from 1
 * upwards, the same name (compared exactly) giving the same handle for the whole run. 0 names
 * nothing. Safe to call from several threads.
 */
int32_t getParameterHandle(const std::wstring& name);

}

/*
 * Allocates a zero-filled byte block without throwing; after a failure getCode gives null, getSize
 * 0.
 */
#include "Flash/Action/ActionScript.h"

#include <new>

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionScript", ActionScript, Object)

ActionScript::ActionScript(uint32_t size)
:	m_code(new (std::nothrow) uint8_t[size > 0 ? size : 1]())
,	m_size(size)
{
}

}

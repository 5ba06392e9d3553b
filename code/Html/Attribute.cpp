/*
 * Frees a chain of attributes in a loop, since nested destructors could exhaust the stack on a
 * long one.
 */
#include "Html/Attribute.h"

#include <utility>

namespace korvane::html
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.html.Attribute", Attribute, Object)

Attribute::Attribute(const std::wstring& name, const std::wstring& value)
:	m_name(name)
,	m_value(value)
{
}

Attribute::~Attribute()
{
	Ref<Attribute> next = std::move(m_next);
	while (next)
	{
		// An attribute still referenced elsewhere must not point back to a destroyed one.
		next->m_previous = nullptr;
		Ref<Attribute> after = std::move(next->m_next);
		next = std::move(after);
	}
}

}

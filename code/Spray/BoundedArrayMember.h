#pragma once

#include <algorithm>
#include <cstdint>
#include "Core/Log/Log.h"
#include "Core/Serialization/ArrayMember.h"

namespace korvane::spray
{

/*! An array member that takes at most `limit` elements when reading. Effect data comes from
 * files that may be damaged, so a count is never trusted beyond what an effect can use: one
 * element past the limit fails the read with an error line.
 */
template <typename Inner>
class BoundedArrayMember : public ArrayMember
{
public:
	template <typename Container>
	BoundedArrayMember(const wchar_t* name, Container& container, uint32_t limit)
	:	ArrayMember(name)
	,	m_inner(name, container)
	,	m_limit(limit)
	{
	}

	const TypeInfo* getElementType() const override { return m_inner.getElementType(); }

	void reserve(uint32_t count) const override { m_inner.reserve(std::min(count, m_limit)); }

	uint32_t size() const override { return m_inner.size(); }

	bool read(ISerializer& serializer) const override
	{
		return admits() && m_inner.read(serializer);
	}

	bool write(ISerializer& serializer, uint32_t index) const override { return m_inner.write(serializer, index); }

	bool insert() const override { return admits() && m_inner.insert(); }

private:
	Inner m_inner;
	uint32_t m_limit;

	bool admits() const
	{
		if (m_inner.size() < m_limit)
			return true;
		log::error << L"Unable to read effect data; more than " << m_limit << L" elements in \"" << getName() << L"\"" << Endl;
		return false;
	}
};

}

#pragma once

namespace korvane
{

class ISerializer;

/*! A member made of other members, which its serialize passes to the serializer. A compound
 * member forms an element of its own in the text forms; one that is not compound passes a
 * single inner member under its own name. The binary form adds no bytes of its own.
 */
class CompositeMember
{
public:
	CompositeMember(const wchar_t* name, bool compound) : m_name(name), m_compound(compound) {}

	virtual ~CompositeMember() = default;

	virtual bool serialize(ISerializer& serializer) const = 0;

	const wchar_t* getName() const { return m_name; }

	bool isCompound() const { return m_compound; }

private:
	const wchar_t* m_name;
	bool m_compound;
};

}

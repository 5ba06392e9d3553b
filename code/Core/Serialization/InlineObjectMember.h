#pragma once

namespace korvane
{

class ISerializable;

/*! An object that already exists, stored inside its owner: only its version and members travel,
 * never its type, and reading fills the given object.
 */
class InlineObjectMember
{
public:
	InlineObjectMember(const wchar_t* name, ISerializable& object) : m_name(name), m_object(&object) {}

	const wchar_t* getName() const { return m_name; }

	ISerializable& getObject() const { return *m_object; }

private:
	const wchar_t* m_name;
	ISerializable* m_object;
};

}

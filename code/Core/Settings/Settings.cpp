#include "Core/Log/Log.h"
#include "Core/Serialization/DeepClone.h"
#include "Core/Serialization/Serializer.h"
#include "Core/Settings/Settings.h"

namespace korvane
{
namespace
{

//! An independent copy of the value when it is a group, else null.
Ref<PropertyGroup> copyGroup(IPropertyValue* value)
{
	PropertyGroup* group = checkedCast<PropertyGroup>(value);
	if (!group)
		return nullptr;
	return DeepClone(group).create<PropertyGroup>();
}

/*! Stores the value at the key below the group. Sub-groups are never changed in place: each
 * one on the way is replaced by a changed copy. False when a copy could not be made (the group
 * is then left as it was).
 */
bool setPropertyPath(PropertyGroup* group, const std::wstring& key, IPropertyValue* value)
{
	const size_t slash = key.find(L'/');
	if (slash == std::wstring::npos)
	{
		group->setProperty(key, value);
		return true;
	}

	const std::wstring head = key.substr(0, slash);
	const Ref<IPropertyValue> current = group->getProperty(head);

	Ref<PropertyGroup> child = copyGroup(current);
	if (!child)
	{
		// A group that exists but cannot be copied must not be replaced by an empty one.
		if (checkedCast<PropertyGroup>(current.ptr()))
		{
			log::error << L"Settings change failed; unable to copy group \"" << head << L"\"" << Endl;
			return false;
		}
		if (!value)
			return true;
		child = new PropertyGroup();
		if (!child)
			return false;
	}

	if (!setPropertyPath(child, key.substr(slash + 1), value))
		return false;

	group->setProperty(head, child);
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Settings", Settings, Object)

Settings::Settings()
:	m_root(new PropertyGroup())
{
}

Settings::Settings(PropertyGroup* root)
:	m_root(root)
{
}

Ref<IPropertyValue> Settings::getProperty(const std::wstring& key) const
{
	if (!m_root)
		return nullptr;

	Ref<PropertyGroup> group = m_root;
	bool copied = false;

	size_t start = 0;
	for (size_t slash = key.find(L'/'); slash != std::wstring::npos; slash = key.find(L'/', start))
	{
		Ref<PropertyGroup> child = checkedCast<PropertyGroup>(group->getProperty(key.substr(start, slash - start)));
		if (!child)
			return nullptr;

		// What is answered must be a snapshot that the caller cannot change the tree through.
		// One copy of the first sub-group holds everything below it.
		if (!copied)
		{
			child = copyGroup(child);
			if (!child)
				return nullptr;
			copied = true;
		}

		group = child;
		start = slash + 1;
	}

	return group->getProperty(key.substr(start));
}

void Settings::setProperty(const std::wstring& key, IPropertyValue* value)
{
	if (m_root)
		setPropertyPath(m_root, key, value);
}

bool Settings::write(Serializer& serializer) const
{
	return serializer.writeObject(m_root);
}

Ref<Settings> Settings::read(Serializer& serializer)
{
	const Ref<PropertyGroup> root = checkedCast<PropertyGroup>(serializer.readObject());
	if (!root)
		return nullptr;
	return new Settings(root);
}

}

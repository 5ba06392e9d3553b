#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Settings/PropertyGroup.h"

namespace korvane
{

class Serializer;

/*! The application's configuration: a tree of property values under one root group, addressed
 * by keys whose parts are separated by "/" ("Render.DisplayMode/Width"; a dot is part of a name).
 *
 * A change never alters a group that was handed out before: the groups on the key's way are
 * replaced by changed copies, so whatever getProperty answered stays a consistent snapshot.
 */
class Settings : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! An empty tree.
	Settings();

	//! The value at the key path, or null when the path names nothing or passes a non-group.
	Ref<IPropertyValue> getProperty(const std::wstring& key) const;

	//! Stores the value at the key path, making the groups on the way; null removes the last name.
	void setProperty(const std::wstring& key, IPropertyValue* value);

	/*! The data at the key when it holds a value of kind T (PropertyBoolean, PropertyInteger,
	 * PropertyFloat, PropertyString ...), else the default. A value of another kind is not
	 * reinterpreted: a hand-edited file that puts a string where a number is expected gives
	 * the default.
	 */
	template <typename T>
	typename T::ValueType getProperty(const std::wstring& key, const typename T::ValueType& defaultValue = typename T::ValueType()) const
	{
		const Ref<IPropertyValue> value = getProperty(key);
		if (checkedCast<T>(value.ptr()))
			return T::get(value);
		return defaultValue;
	}

	//! Stores a new value of kind T at the key path.
	template <typename T>
	void setProperty(const std::wstring& key, const typename T::ValueType& value)
	{
		const Ref<T> property = new T(value);
		if (property)
			setProperty(key, property.ptr());
	}

	//! Writes the root group as the top-level object; the serializer's result.
	bool write(Serializer& serializer) const;

	//! A new tree from the top-level object, which must be a group; null otherwise.
	static Ref<Settings> read(Serializer& serializer);

private:
	Ref<PropertyGroup> m_root;

	explicit Settings(PropertyGroup* root);
};

}

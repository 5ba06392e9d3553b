/*
 * Looks up a key in the settings by the property type that matches its kind. The keys hold no
 * cached value, so a read sees the settings as they are at that moment.
 */
#include "Framework/SettingsKeys.h"

#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"

using namespace korvane;

namespace palisar
{

bool BooleanKey::read(const Settings& settings) const
{
	return settings.getProperty<PropertyBoolean>(name, defaultValue);
}

int32_t IntegerKey::read(const Settings& settings) const
{
	return settings.getProperty<PropertyInteger>(name, defaultValue);
}

float FloatKey::read(const Settings& settings) const
{
	return settings.getProperty<PropertyFloat>(name, defaultValue);
}

std::wstring StringKey::read(const Settings& settings) const
{
	// No default is passed, unlike the other kinds.
	return settings.getProperty<PropertyString>(name);
}

}

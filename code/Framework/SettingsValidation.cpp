/*
 * Repairs settings in place so that the servers find values of the right kind and range. The
 * helpers work alike: a value of the wrong kind takes the default, a missing key is left alone,
 * and a bad value is replaced with one warning. They return 1 for a change and 0 otherwise, so the
 * validators can add the results into a count. They must run before the settings are applied or
 * saved.
 */
#include "Framework/SettingsValidation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/Settings.h"
#include "Framework/SettingsKeys.h"

using namespace korvane;

namespace palisar
{
namespace
{

void warnReplaced(const std::wstring& key, const std::wstring& reason, const std::wstring& value)
{
	log::warning << L"Setting \"" << key << L"\" " << reason << L"; using " << value << Endl;
}

// A value of another kind than the key's takes the default.
template <typename T>
bool replaceWrongKind(Settings& settings, const std::wstring& key, const typename T::ValueType& defaultValue, const std::wstring& defaultText)
{
	// The untyped lookup returns the property as stored, which allows its kind to be tested; a
	// missing key has none and counts as correct.
	const Ref<IPropertyValue> value = settings.getProperty(key);
	if (!value || checkedCast<T>(value.ptr()))
		return false;
	settings.setProperty<T>(key, defaultValue);
	warnReplaced(key, L"is not of the expected kind", defaultText);
	return true;
}

// Moves a number to the nearest bound: with the range 0 to 2, a stored 5 becomes 2 and -1 becomes
// 0.
int32_t clampInteger(Settings& settings, const IntegerKey& integerKey, int32_t minimum, int32_t maximum)
{
	const std::wstring key = integerKey.name;
	const int32_t defaultValue = integerKey.defaultValue;
	// The default is written without being clamped, so it must itself lie within the range the
	// caller passes.
	if (replaceWrongKind<PropertyInteger>(settings, key, defaultValue, core::toString(defaultValue)))
		return 1;
	// Without this test the default would stand in for the missing value and, if outside the
	// range, be written into the settings.
	if (!settings.getProperty(key))
		return 0;
	const int32_t value = settings.getProperty<PropertyInteger>(key, defaultValue);
	const int32_t clamped = std::clamp(value, minimum, maximum);
	if (clamped == value)
		return 0;
	settings.setProperty<PropertyInteger>(key, clamped);
	warnReplaced(key, L"out of range (" + core::toString(value) + L")", core::toString(clamped));
	return 1;
}

// Takes the default instead of the nearest bound: a width of 100 becomes 1280, not 320. Both
// bounds themselves are accepted.
int32_t integerWithinOrDefault(Settings& settings, const IntegerKey& integerKey, int32_t minimum, int32_t maximum)
{
	const std::wstring key = integerKey.name;
	const int32_t defaultValue = integerKey.defaultValue;
	if (replaceWrongKind<PropertyInteger>(settings, key, defaultValue, core::toString(defaultValue)))
		return 1;
	if (!settings.getProperty(key))
		return 0;
	const int32_t value = settings.getProperty<PropertyInteger>(key, defaultValue);
	if (value >= minimum && value <= maximum)
		return 0;
	settings.setProperty<PropertyInteger>(key, defaultValue);
	warnReplaced(key, L"names no display mode (" + core::toString(value) + L")", core::toString(defaultValue));
	return 1;
}

// Accepts only the listed values, since those between them mean nothing: a sample count of 3 takes
// the default 4, although it lies between 2 and 4.
int32_t integerInSetOrDefault(Settings& settings, const IntegerKey& integerKey, std::initializer_list<int32_t> allowed)
{
	const std::wstring key = integerKey.name;
	const int32_t defaultValue = integerKey.defaultValue;
	if (replaceWrongKind<PropertyInteger>(settings, key, defaultValue, core::toString(defaultValue)))
		return 1;
	if (!settings.getProperty(key))
		return 0;
	const int32_t value = settings.getProperty<PropertyInteger>(key, defaultValue);
	if (std::find(allowed.begin(), allowed.end(), value) != allowed.end())
		return 0;
	settings.setProperty<PropertyInteger>(key, defaultValue);
	warnReplaced(key, L"names no mode (" + core::toString(value) + L")", core::toString(defaultValue));
	return 1;
}

int32_t clampFloat(Settings& settings, const FloatKey& floatKey, float minimum, float maximum)
{
	const std::wstring key = floatKey.name;
	const float defaultValue = floatKey.defaultValue;
	if (replaceWrongKind<PropertyFloat>(settings, key, defaultValue, core::toString(defaultValue)))
		return 1;
	if (!settings.getProperty(key))
		return 0;
	const float value = settings.getProperty<PropertyFloat>(key, defaultValue);
	// Must come before the clamp: comparisons with NaN are false, so clamping could not bring it
	// into the range.
	if (std::isnan(value))
	{
		settings.setProperty<PropertyFloat>(key, defaultValue);
		warnReplaced(key, L"is not a number", core::toString(defaultValue));
		return 1;
	}
	// An infinite value is handled here like other large ones: with the range 0 to 1, positive
	// infinity becomes 1.
	const float clamped = std::clamp(value, minimum, maximum);
	if (clamped == value)
		return 0;
	settings.setProperty<PropertyFloat>(key, clamped);
	warnReplaced(key, L"out of range (" + core::toString(value) + L")", core::toString(clamped));
	return 1;
}

}

int32_t validateWrittenSettings(Settings& settings)
{
	// A replaced value takes the default the servers use for a missing key.
	int32_t changed = 0;
	changed += clampFloat(settings, keys::AudioMasterVolume, 0.0f, 1.0f);
	// Width and height are checked apart, so a stored 100x1080 becomes 1280x1080; the render
	// server then looks for the nearest listed mode.
	changed += integerWithinOrDefault(settings, keys::RenderDisplayModeWidth, 320, 16384);
	changed += integerWithinOrDefault(settings, keys::RenderDisplayModeHeight, 200, 16384);
	// The sample counts a render view can be asked for; 1 is no count of its own.
	changed += integerInSetOrDefault(settings, keys::RenderMultiSample, { 0, 2, 4, 8, 16 });
	// The options screen's three texture qualities skip 0 to 2 levels.
	changed += clampInteger(settings, keys::RenderSkipMips, 0, 2);
	// SqNoFilter to SqHigh.
	changed += clampInteger(settings, keys::WorldShadowQuality, 0, 3);
	// A boolean has no range, so only its kind is checked. The text is what the warning shows and
	// must be changed together with the key's default.
	if (replaceWrongKind<PropertyBoolean>(settings, keys::InputRumble.name, keys::InputRumble.defaultValue, L"true"))
		++changed;
	return changed;
}

int32_t validateStartSettings(Settings& settings)
{
	// Each channel holds mixing buffers of its own: a count far above what a game plays at once
	// only costs memory (100,000 took gigabytes and minutes to set up).
	return clampInteger(settings, keys::AudioChannels, 0, MaxAudioChannels);
}

}

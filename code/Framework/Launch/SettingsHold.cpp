/*
 * Ties a settings file to the lock beside it. A store goes to the program's shared writer together
 * with the hold's guard, so the lock covers the write itself.
 */
#include "Framework/Launch/SettingsHold.h"

#include <utility>

#include "Core/Io/StoreWriter.h"
#include "Core/System/NativeString.h"
#include "Framework/Launch/SettingsLock.h"

namespace palisar
{

SettingsHold::SettingsHold(const std::string& settingsPath)
	: m_file(settingsPath)
	, m_hold(SettingsLock::lockPathOf(settingsPath), L"Settings \"" + korvane::core::nativeToWide(settingsPath) + L"\"", OtherRunWait)
{
}

void SettingsHold::store(std::vector<uint8_t> bytes)
{
	korvane::StoreWriter::get().store(m_file, m_file + ".new", std::move(bytes), nullptr, m_hold.guard());
}

}

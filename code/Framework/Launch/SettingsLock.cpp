/*
 * Derives the lock's path by one rule, which SettingsHold uses too.
 */
#include "Framework/Launch/SettingsLock.h"

namespace palisar
{

SettingsLock::SettingsLock(const std::string& settingsPath)
	: m_lock(lockPathOf(settingsPath))
{
}

std::string SettingsLock::lockPathOf(const std::string& settingsPath)
{
	return settingsPath + ".lock";
}

}

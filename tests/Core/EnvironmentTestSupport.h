/*
 * Swaps environment variables for the length of a scope: the constructor notes what each one held
 * before changing it, and the destructor plays those notes back.
 */
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::test
{

//! Gives environment variables other values while it lives (null: unset), and their old ones back after.
class ScopedEnvironment
{
public:
	ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
	{
		for (const auto& [name, value] : values)
		{
			const char* old = std::getenv(name);
			// The text is copied, as a later setenv may invalidate what getenv returned; nullopt
			// keeps unset apart from empty.
			m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
			set(name, value);
		}
	}

	~ScopedEnvironment()
	{
		// Backwards, so that a name listed twice ends with its earliest value.
		for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
			set(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
	}

	ScopedEnvironment(const ScopedEnvironment&) = delete;

	ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
	std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;

	static void set(const char* name, const char* value)
	{
		if (value)
			::setenv(name, value, 1);
		else
			::unsetenv(name);
	}
};

}

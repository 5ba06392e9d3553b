#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace korvane::test
{

// Sets KORVANE_ASSERT for one scope and puts the previous value back (null: unset it).
class AssertTestMode
{
public:
	explicit AssertTestMode(const char* mode)
	{
		if (const char* old = std::getenv("KORVANE_ASSERT"))
			m_old = old;
		if (mode)
			setenv("KORVANE_ASSERT", mode, 1);
		else
			unsetenv("KORVANE_ASSERT");
	}

	~AssertTestMode()
	{
		if (m_old)
			setenv("KORVANE_ASSERT", m_old->c_str(), 1);
		else
			unsetenv("KORVANE_ASSERT");
	}

	AssertTestMode(const AssertTestMode&) = delete;
	AssertTestMode& operator=(const AssertTestMode&) = delete;

private:
	std::optional<std::string> m_old;
};

}

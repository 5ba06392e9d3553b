/*
 * Stores the pause flag, initially off, for others to poll; setting it triggers nothing by itself.
 */
#pragma once

#include "Framework/State/IUpdateControl.h"

namespace palisar
{

class UpdateControl : public IUpdateControl
{
	KORVANE_RTTI_CLASS;

public:
	void setPause(bool pause) override { m_pause = pause; }

	bool getPause() const override { return m_pause; }

private:
	bool m_pause = false;
};

}

#pragma once

#include "Framework/State/IAction.h"

namespace palisar
{

//! The render view entered or left full-screen mode.
class FullScreenAction : public IAction
{
	KORVANE_RTTI_CLASS;

public:
	explicit FullScreenAction(bool fullScreen) : m_fullScreen(fullScreen) {}

	bool isFullScreen() const { return m_fullScreen; }

private:
	bool m_fullScreen;
};

}

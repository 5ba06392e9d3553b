#pragma once

#include "Framework/State/IAction.h"

namespace palisar
{

//! The window became the active one, or lost activation.
class ActivationAction : public IAction
{
	KORVANE_RTTI_CLASS;

public:
	explicit ActivationAction(bool activated) : m_activated(activated) {}

	bool isActivated() const { return m_activated; }

private:
	bool m_activated;
};

}

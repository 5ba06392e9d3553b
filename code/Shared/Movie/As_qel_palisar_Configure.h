#pragma once

#include "Core/Ref.h"
#include "Flash/Action/ActionClass.h"

namespace palisar
{
class IEnvironment;
}

namespace game
{

/*! The movie class "Configure" (qel.palisar.Configure), one per movie that receives it: new
 * Configure() takes a snapshot of the options (an AsConfigure) from the class's environment;
 * its prototype holds the options' getters and setters and "apply".
 */
class As_qel_palisar_Configure : public korvane::flash::ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	explicit As_qel_palisar_Configure(palisar::IEnvironment* environment);

	~As_qel_palisar_Configure() override;

	//! A new snapshot of the settings; arguments are ignored.
	korvane::flash::ActionValue construct(korvane::flash::ActionContext* context, const korvane::flash::ActionValueArray& args) override;

	palisar::IEnvironment* getEnvironment() const { return m_environment; }

protected:
	void createPrototype() override;

private:
	friend korvane::Ref<As_qel_palisar_Configure> createConfigureClass(palisar::IEnvironment* environment);

	korvane::Ref<palisar::IEnvironment> m_environment;
};

//! A new Configure class over the environment, with its prototype built.
korvane::Ref<As_qel_palisar_Configure> createConfigureClass(palisar::IEnvironment* environment);

}

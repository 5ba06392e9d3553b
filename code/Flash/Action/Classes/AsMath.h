#pragma once

#include "Core/Math/Random.h"
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "Math": eight constants and eighteen functions on its prototype, reached on
 * the class object. Arguments read as numbers (strings count as 0, missing ones as undefined,
 * so 0); functions compute in extended precision from the 32-bit arguments and round once.
 *
 * The class object owns the generator behind "random": MT19937 seeded with 5489 when the class
 * is first used, never reseeded, so one sequence serves every movie of the process.
 */
class AsMath : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsMath> getInstance();

	//! Undefined: the new operator keeps the plain object it made, which inherits the functions.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsMath();

	void Math_abs(CallArgs& ca);
	void Math_acos(CallArgs& ca);
	void Math_asin(CallArgs& ca);
	void Math_atan(CallArgs& ca);
	void Math_atan2(CallArgs& ca);
	void Math_ceil(CallArgs& ca);
	void Math_cos(CallArgs& ca);
	void Math_exp(CallArgs& ca);
	void Math_floor(CallArgs& ca);
	void Math_log(CallArgs& ca);
	void Math_max(CallArgs& ca);
	void Math_min(CallArgs& ca);
	void Math_pow(CallArgs& ca);
	void Math_random(CallArgs& ca);
	void Math_round(CallArgs& ca);
	void Math_sin(CallArgs& ca);
	void Math_sqrt(CallArgs& ca);
	void Math_tan(CallArgs& ca);

	Random m_random;
};

}

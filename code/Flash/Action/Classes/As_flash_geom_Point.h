#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class flash.geom.Point. Members act on "this" as a Point in single precision; with
 * any other "this", or with a point argument that is no Point, they do nothing and yield
 * undefined. A missing number argument counts as 0.
 */
class As_flash_geom_Point : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<As_flash_geom_Point> getInstance();

	//! A new Point of the first two arguments as numbers; (0, 0) with fewer than two.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	As_flash_geom_Point();

	void Point_add(CallArgs& ca);
	void Point_clone(CallArgs& ca);
	void Point_distance(CallArgs& ca);
	void Point_equals(CallArgs& ca);
	void Point_interpolate(CallArgs& ca);
	void Point_normalize(CallArgs& ca);
	void Point_offset(CallArgs& ca);
	void Point_polar(CallArgs& ca);
	void Point_subtract(CallArgs& ca);
	void Point_toString(CallArgs& ca);
	void Point_get_length(CallArgs& ca);
	void Point_set_length(CallArgs& ca);
	void Point_get_x(CallArgs& ca);
	void Point_set_x(CallArgs& ca);
	void Point_get_y(CallArgs& ca);
	void Point_set_y(CallArgs& ca);
};

}

#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class flash.geom.Rectangle. Members act on "this" as a Rectangle in single
 * precision; with any other "this", or with a point argument that is no Point, they do nothing
 * and yield undefined. A missing number argument counts as 0. containsRectangle, equals,
 * intersection, intersects and union exist and do nothing.
 */
class As_flash_geom_Rectangle : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<As_flash_geom_Rectangle> getInstance();

	//! A new Rectangle of the first four arguments as numbers; all 0 with fewer than four.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	As_flash_geom_Rectangle();

	void Rectangle_clone(CallArgs& ca);
	void Rectangle_contains(CallArgs& ca);
	void Rectangle_containsPoint(CallArgs& ca);
	void Rectangle_inflate(CallArgs& ca);
	void Rectangle_inflatePoint(CallArgs& ca);
	void Rectangle_isEmpty(CallArgs& ca);
	void Rectangle_offset(CallArgs& ca);
	void Rectangle_offsetPoint(CallArgs& ca);
	void Rectangle_setEmpty(CallArgs& ca);
	void Rectangle_toString(CallArgs& ca);
	void Rectangle_empty(CallArgs& ca);
	void Rectangle_get_bottom(CallArgs& ca);
	void Rectangle_set_bottom(CallArgs& ca);
	void Rectangle_get_bottomRight(CallArgs& ca);
	void Rectangle_set_bottomRight(CallArgs& ca);
	void Rectangle_get_height(CallArgs& ca);
	void Rectangle_set_height(CallArgs& ca);
	void Rectangle_get_left(CallArgs& ca);
	void Rectangle_set_left(CallArgs& ca);
	void Rectangle_get_right(CallArgs& ca);
	void Rectangle_set_right(CallArgs& ca);
	void Rectangle_get_size(CallArgs& ca);
	void Rectangle_set_size(CallArgs& ca);
	void Rectangle_get_top(CallArgs& ca);
	void Rectangle_set_top(CallArgs& ca);
	void Rectangle_get_topLeft(CallArgs& ca);
	void Rectangle_set_topLeft(CallArgs& ca);
	void Rectangle_get_width(CallArgs& ca);
	void Rectangle_set_width(CallArgs& ca);
	void Rectangle_get_x(CallArgs& ca);
	void Rectangle_set_x(CallArgs& ca);
	void Rectangle_get_y(CallArgs& ca);
	void Rectangle_set_y(CallArgs& ca);
};

}

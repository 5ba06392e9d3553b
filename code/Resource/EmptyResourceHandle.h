#pragma once

#include "Resource/IResourceHandle.h"

namespace korvane::resource
{

/*! What the manager hands out when a bind cannot be served, so that bind never gives null. Always
 * empty; it reports the IResourceHandle type record as its own.
 */
class EmptyResourceHandle : public IResourceHandle
{
public:
	void replace(Object* object) override;

	Object* get() const override;

	void flush() override;
};

}

#pragma once

#include "Core/Rtti/TypeInfo.h"

namespace korvane::resource
{

/*! The type record of the asset a resource of product type T is made from, as resource members
 * declare it for editors (it is neither stored nor checked). By default the product type itself.
 * A product made from an asset of another class specializes this beside its own declaration, so
 * every user of the product sees it:
 *
 *     template <> struct resource::AssetType<render::Shader> { static const TypeInfo& getTypeInfo(); };
 */
template <typename T>
struct AssetType
{
	static const TypeInfo& getTypeInfo() { return T::getClassTypeInfo(); }
};

}

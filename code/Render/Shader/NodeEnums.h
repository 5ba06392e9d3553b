/*
 * Gives node types common enumerations and the key tables that translate them to and from text.
 */
#pragma once

#include <cstdint>
#include "Core/Serialization/EnumMember.h"
#include "Render/Types.h"

namespace korvane::render
{

// Enumerations that several shader graph node types share, with the texts stored for them.

enum ParameterType : int32_t
{
	PtScalar = 0,
	PtVector = 1,
	PtMatrix = 2,
	PtTexture = 3
};

enum BranchMode : int32_t
{
	BrAuto = 0,
	BrStatic = 1,
	BrDynamic = 2
};

enum CompareOperator : int32_t
{
	CoLess = 0,
	CoLessEqual = 1,
	CoEqual = 2,
	CoNotEqual = 3,
	CoGreater = 4,
	CoGreaterEqual = 5
};

// The arrays have no size here, so sizeof cannot be used on them; walk a table until its null
// name.
extern const EnumMember<DataUsage>::Key DataUsageKeys[];
extern const EnumMember<DataType>::Key DataTypeKeys[];
extern const EnumMember<ParameterType>::Key ParameterTypeKeys[];
extern const EnumMember<BranchMode>::Key BranchModeKeys[];
extern const EnumMember<CompareOperator>::Key CompareOperatorKeys[];

}

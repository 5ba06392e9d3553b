/*
 * Pairs each enumerator with the text that stands for it in a stored graph. The tables are defined
 * once here and shared by the node types through the header. A null name ends each table, because
 * the extern declarations carry no length. A new enumerator needs its own row above the null one,
 * and a changed text no longer matches graphs already stored.
 */
#include "Render/Shader/NodeEnums.h"

namespace korvane::render
{

// Const arrays are private to their file by default; the extern declarations in the included
// header are what make these tables visible to other files.
const EnumMember<DataUsage>::Key DataUsageKeys[] = {
	{ L"DuPosition", DuPosition },
	{ L"DuNormal", DuNormal },
	{ L"DuTangent", DuTangent },
	{ L"DuBinormal", DuBinormal },
	{ L"DuColor", DuColor },
	{ L"DuCustom", DuCustom },
	{ nullptr, DuPosition }
};

const EnumMember<DataType>::Key DataTypeKeys[] = {
	{ L"DtFloat1", DtFloat1 },
	{ L"DtFloat2", DtFloat2 },
	{ L"DtFloat3", DtFloat3 },
	{ L"DtFloat4", DtFloat4 },
	{ L"DtByte4", DtByte4 },
	{ L"DtByte4N", DtByte4N },
	{ L"DtShort2", DtShort2 },
	{ L"DtShort4", DtShort4 },
	{ L"DtShort2N", DtShort2N },
	{ L"DtShort4N", DtShort4N },
	{ L"DtHalf2", DtHalf2 },
	{ L"DtHalf4", DtHalf4 },
	{ nullptr, DtFloat1 }
};

const EnumMember<ParameterType>::Key ParameterTypeKeys[] = {
	{ L"PtScalar", PtScalar },
	{ L"PtVector", PtVector },
	{ L"PtMatrix", PtMatrix },
	{ L"PtTexture", PtTexture },
	{ nullptr, PtScalar }
};

const EnumMember<BranchMode>::Key BranchModeKeys[] = {
	{ L"BrAuto", BrAuto },
	{ L"BrStatic", BrStatic },
	{ L"BrDynamic", BrDynamic },
	{ nullptr, BrAuto }
};

const EnumMember<CompareOperator>::Key CompareOperatorKeys[] = {
	{ L"CoLess", CoLess },
	{ L"CoLessEqual", CoLessEqual },
	{ L"CoEqual", CoEqual },
	{ L"CoNotEqual", CoNotEqual },
	{ L"CoGreater", CoGreater },
	{ L"CoGreaterEqual", CoGreaterEqual },
	{ nullptr, CoLess }
};

}

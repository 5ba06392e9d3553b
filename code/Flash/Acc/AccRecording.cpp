/*
 * Resolves the renderer's shader parameter names on the first call and hands callers the same
 * table from then on.
 */
#include "Flash/Acc/AccRecording.h"

#include "Render/ParameterHandle.h"

namespace korvane::flash::acc
{

const ParameterHandles& parameterHandles()
{
	// Initialisers follow the field order of ParameterHandles; swapping two would set the wrong
	// parameters.
	static const ParameterHandles s_handles = {
		render::getParameterHandle(L"FrameSize"),
		render::getParameterHandle(L"ViewSize"),
		render::getParameterHandle(L"ViewOffset"),
		render::getParameterHandle(L"Transform"),
		render::getParameterHandle(L"CxFormMul"),
		render::getParameterHandle(L"CxFormAdd"),
		render::getParameterHandle(L"Texture"),
		render::getParameterHandle(L"TextureOffset"),
		render::getParameterHandle(L"TextureMatrix"),
	};
	return s_handles;
}

}

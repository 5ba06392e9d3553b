/*
 * Turns one list of types and names into a table of callable OpenGL functions. The list macro is
 * expanded once to declare the members of GlApi and once in load() to look them up, so a new row
 * serves both. Each member is a GlEntry, which holds the raw pointer and keeps a SystemCall object
 * alive around the call. A context must be current before load() runs, and load() must succeed
 * before the members are used, because an entry that was not found holds null.
 */
#pragma once

// OpenGL 4.5 core entry points, loaded through SDL from the current context.
// Names drop the "gl" prefix: gl.Clear for glClear.

#include <GL/glcorearb.h>

#include "Platform/D3d9/SystemCall.h"

namespace korvane::d3d9
{

// Each row pairs a pointer type from the GL header with the function's name without its prefix.
// The row for Flush, for example, becomes the member GlEntry<PFNGLFLUSHPROC> Flush and, in load(),
// the lookup of "glFlush". The rows form one macro, so each row except the last must end in a
// backslash.
#define KORVANE_GL_FUNCTIONS(X) \
	X(PFNGLGETSTRINGPROC, GetString) \
	X(PFNGLGETINTEGERVPROC, GetIntegerv) \
	X(PFNGLGETERRORPROC, GetError) \
	X(PFNGLENABLEPROC, Enable) \
	X(PFNGLDISABLEPROC, Disable) \
	X(PFNGLVIEWPORTPROC, Viewport) \
	X(PFNGLDEPTHRANGEPROC, DepthRange) \
	X(PFNGLSCISSORPROC, Scissor) \
	X(PFNGLCLIPCONTROLPROC, ClipControl) \
	X(PFNGLFRONTFACEPROC, FrontFace) \
	X(PFNGLCULLFACEPROC, CullFace) \
	X(PFNGLPOLYGONMODEPROC, PolygonMode) \
	X(PFNGLCOLORMASKPROC, ColorMask) \
	X(PFNGLDEPTHMASKPROC, DepthMask) \
	X(PFNGLDEPTHFUNCPROC, DepthFunc) \
	X(PFNGLSTENCILFUNCPROC, StencilFunc) \
	X(PFNGLSTENCILOPPROC, StencilOp) \
	X(PFNGLSTENCILMASKPROC, StencilMask) \
	X(PFNGLBLENDFUNCPROC, BlendFunc) \
	X(PFNGLBLENDEQUATIONPROC, BlendEquation) \
	X(PFNGLPIXELSTOREIPROC, PixelStorei) \
	X(PFNGLFLUSHPROC, Flush) \
	X(PFNGLFINISHPROC, Finish) \
	X(PFNGLCREATEFRAMEBUFFERSPROC, CreateFramebuffers) \
	X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers) \
	X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) \
	X(PFNGLNAMEDFRAMEBUFFERTEXTUREPROC, NamedFramebufferTexture) \
	X(PFNGLNAMEDFRAMEBUFFERTEXTURELAYERPROC, NamedFramebufferTextureLayer) \
	X(PFNGLNAMEDFRAMEBUFFERRENDERBUFFERPROC, NamedFramebufferRenderbuffer) \
	X(PFNGLNAMEDFRAMEBUFFERDRAWBUFFERPROC, NamedFramebufferDrawBuffer) \
	X(PFNGLNAMEDFRAMEBUFFERREADBUFFERPROC, NamedFramebufferReadBuffer) \
	X(PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC, CheckNamedFramebufferStatus) \
	X(PFNGLBLITNAMEDFRAMEBUFFERPROC, BlitNamedFramebuffer) \
	X(PFNGLCLEARNAMEDFRAMEBUFFERFVPROC, ClearNamedFramebufferfv) \
	X(PFNGLCLEARNAMEDFRAMEBUFFERFIPROC, ClearNamedFramebufferfi) \
	X(PFNGLCLEARNAMEDFRAMEBUFFERIVPROC, ClearNamedFramebufferiv) \
	X(PFNGLREADPIXELSPROC, ReadPixels) \
	X(PFNGLCREATERENDERBUFFERSPROC, CreateRenderbuffers) \
	X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers) \
	X(PFNGLNAMEDRENDERBUFFERSTORAGEMULTISAMPLEPROC, NamedRenderbufferStorageMultisample) \
	X(PFNGLCREATETEXTURESPROC, CreateTextures) \
	X(PFNGLDELETETEXTURESPROC, DeleteTextures) \
	X(PFNGLTEXTURESTORAGE2DPROC, TextureStorage2D) \
	X(PFNGLTEXTURESTORAGE3DPROC, TextureStorage3D) \
	X(PFNGLTEXTURESUBIMAGE2DPROC, TextureSubImage2D) \
	X(PFNGLTEXTURESUBIMAGE3DPROC, TextureSubImage3D) \
	X(PFNGLCOMPRESSEDTEXTURESUBIMAGE2DPROC, CompressedTextureSubImage2D) \
	X(PFNGLCOMPRESSEDTEXTURESUBIMAGE3DPROC, CompressedTextureSubImage3D) \
	X(PFNGLTEXTUREPARAMETERIPROC, TextureParameteri) \
	X(PFNGLTEXTUREPARAMETERIVPROC, TextureParameteriv) \
	X(PFNGLBINDTEXTUREUNITPROC, BindTextureUnit) \
	X(PFNGLCREATESAMPLERSPROC, CreateSamplers) \
	X(PFNGLDELETESAMPLERSPROC, DeleteSamplers) \
	X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri) \
	X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf) \
	X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv) \
	X(PFNGLBINDSAMPLERPROC, BindSampler) \
	X(PFNGLCREATEBUFFERSPROC, CreateBuffers) \
	X(PFNGLDELETEBUFFERSPROC, DeleteBuffers) \
	X(PFNGLNAMEDBUFFERDATAPROC, NamedBufferData) \
	X(PFNGLNAMEDBUFFERSUBDATAPROC, NamedBufferSubData) \
	X(PFNGLCREATEVERTEXARRAYSPROC, CreateVertexArrays) \
	X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays) \
	X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) \
	X(PFNGLENABLEVERTEXARRAYATTRIBPROC, EnableVertexArrayAttrib) \
	X(PFNGLDISABLEVERTEXARRAYATTRIBPROC, DisableVertexArrayAttrib) \
	X(PFNGLVERTEXARRAYATTRIBFORMATPROC, VertexArrayAttribFormat) \
	X(PFNGLVERTEXARRAYATTRIBBINDINGPROC, VertexArrayAttribBinding) \
	X(PFNGLVERTEXARRAYVERTEXBUFFERPROC, VertexArrayVertexBuffer) \
	X(PFNGLVERTEXARRAYELEMENTBUFFERPROC, VertexArrayElementBuffer) \
	X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f) \
	X(PFNGLCREATESHADERPROGRAMVPROC, CreateShaderProgramv) \
	X(PFNGLDELETEPROGRAMPROC, DeleteProgram) \
	X(PFNGLGETPROGRAMIVPROC, GetProgramiv) \
	X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog) \
	X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) \
	X(PFNGLPROGRAMUNIFORM4FVPROC, ProgramUniform4fv) \
	X(PFNGLCREATEPROGRAMPIPELINESPROC, CreateProgramPipelines) \
	X(PFNGLDELETEPROGRAMPIPELINESPROC, DeleteProgramPipelines) \
	X(PFNGLBINDPROGRAMPIPELINEPROC, BindProgramPipeline) \
	X(PFNGLUSEPROGRAMSTAGESPROC, UseProgramStages) \
	X(PFNGLDRAWARRAYSPROC, DrawArrays) \
	X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex) \
	X(PFNGLFENCESYNCPROC, FenceSync) \
	X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync) \
	X(PFNGLDELETESYNCPROC, DeleteSync)

// Any GL call may wait: for the rasteriser's threads when its queue of scenes is full, for the
// frame when reading back or presenting. Each one is marked as a call into the driver.
template <class Function>
struct GlEntry;

// Matching on the function pointer type recovers the result and argument types, so one template
// serves every signature in the list. The primary template has no definition, so a row whose type
// is not such a pointer fails to compile.
template <class Result, class... Arguments>
struct GlEntry<Result (*)(Arguments...)>
{
	// Null until load() fills it. The call operator uses it as it stands, so loading has to come
	// first.
	Result (*function)(Arguments...) = nullptr;

	Result operator()(Arguments... arguments) const
	{
		// The object needs a name: a named local lives until the operator returns and so spans the
		// driver call, while an unnamed temporary would end before the call began.
		SystemCall call;
		return function(arguments...);
	}
};

struct GlApi
{
// The member carries the bare name, which load() also uses to build the "gl" string.
#define KORVANE_GL_MEMBER(type, name) GlEntry<type> name;
	KORVANE_GL_FUNCTIONS(KORVANE_GL_MEMBER)
#undef KORVANE_GL_MEMBER

	// Loads every entry point from the current context; false when one is missing.
	bool load();
};

// S3TC formats, an extension that the core headers do not name.
constexpr GLenum GL_COMPRESSED_RGBA_S3TC_DXT1 = 0x83F1;
constexpr GLenum GL_COMPRESSED_RGBA_S3TC_DXT3 = 0x83F2;
constexpr GLenum GL_COMPRESSED_RGBA_S3TC_DXT5 = 0x83F3;
// Same value as GL_TEXTURE_MAX_ANISOTROPY_EXT of the anisotropic filtering extension, under a name
// that cannot clash with a header's macro.
constexpr GLenum GL_TEXTURE_MAX_ANISOTROPY_KORVANE = 0x84FE;

}

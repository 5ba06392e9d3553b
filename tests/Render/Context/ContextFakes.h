/*
 * Test doubles that turn the calls made by shaders and render blocks into lines of text, so that a
 * test can compare a whole sequence with one expected list. The program writes the handle and
 * value into its line, while the view's lines mostly name the kind of call and its pointers and
 * primitives go into parallel vectors. Entries pile up in call order until a test clears them.
 */
#pragma once

#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Common/RenderFakes.h"
#include "Render/IProgram.h"
#include "Render/ITexture.h"

namespace korvane::render::test
{

//! A program that writes down every value it is given, one line per call.
class RecordingProgram : public IProgram
{
public:
	explicit RecordingProgram(std::string name) : m_name(std::move(name)) {}

	std::vector<std::string> calls;
	std::vector<Ref<ITexture>> textures;

	void destroy() override {}

	void setFloatParameter(int32_t handle, float value) override { note("float", handle, text(value)); }

	void setFloatArrayParameter(int32_t handle, const float* values, int32_t length) override { note("floats", handle, joined(values, length)); }

	void setVectorParameter(int32_t handle, const Vector4& value) override { note("vector", handle, text(value)); }

	void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length) override { note("vectors", handle, joined(values, length)); }

	void setMatrixParameter(int32_t handle, const Matrix44& value) override { note("matrix", handle, text(value)); }

	void setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t length) override { note("matrices", handle, joined(values, length)); }

	void setTextureParameter(int32_t handle, ITexture* texture) override
	{
		// Holds a reference to the texture, so a test that checks reference counts has to clear
		// this vector first. Null is stored too, keeping the entries in step with the "texture"
		// lines.
		textures.push_back(Ref<ITexture>(texture));
		note("texture", handle, texture ? "set" : "null");
	}

	// A stencil reference has no handle; 0 fills its place, as in "a1 stencil 0 9".
	void setStencilReference(uint32_t value) override { note("stencil", 0, std::to_string(value)); }


private:
	std::string m_name;

	void note(const char* what, int32_t handle, const std::string& value)
	{
		calls.push_back(m_name + " " + what + " " + std::to_string(handle) + " " + value);
	}

	static std::string text(float value) { return std::to_string(value); }

	//! Each value's text followed by a blank.
	template <typename T>
	static std::string joined(const T* values, int32_t length)
	{
		std::string all;
		for (int32_t i = 0; i < length; ++i)
			all += text(values[i]) + " ";
		return all;
	}

	// Components are cut to whole numbers, so 1.5 and 1.0 give the same text; tests need whole
	// values here.
	static std::string text(const Vector4& v)
	{
		return std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + "," + std::to_string(int(v.z)) + "," + std::to_string(int(v.w));
	}

	static std::string text(const Matrix44& m)
	{
		// Written row by row without a final comma: an identity matrix with 5 at (0, 3) begins
		// "1,0,0,5,0,1".
		std::string all;
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				all += std::to_string(int(m(r, c))) + (r == 3 && c == 3 ? "" : ",");
		return all;
	}
};

using korvane::test::FakeTexture;

//! A view that writes down the calls blocks make of it.
class RecordingView : public korvane::test::NullRenderView
{
public:
	std::vector<std::string> calls;
	std::vector<Primitives> draws;
	std::vector<const void*> vertexBuffers;
	std::vector<const void*> indexBuffers;
	std::vector<const void*> programs;

	bool begin(RenderTargetSet* set, int32_t renderTarget, bool keepDepthStencil) override
	{
		calls.push_back("begin " + std::to_string(renderTarget) + (keepDepthStencil ? " keep" : " own"));
		beginSets.push_back(set);
		// Reports success, so the caller carries on as it would with a real target.
		return true;
	}

	bool begin() override
	{
		calls.push_back("begin frame");
		return true;
	}

	void clear(uint32_t clearMask, const Color4f* color, float depth, int32_t stencil) override
	{
		// A null colour is written as -1.000000; of a given colour just the red part is recorded.
		calls.push_back("clear " + std::to_string(clearMask) + " " + std::to_string(color ? color->red : -1.0f) + " " +
			std::to_string(depth) + " " + std::to_string(stencil));
	}

	void setVertexBuffer(VertexBuffer* vertexBuffer) override
	{
		calls.push_back("vertices");
		vertexBuffers.push_back(vertexBuffer);
	}

	void setIndexBuffer(IndexBuffer* indexBuffer) override
	{
		calls.push_back("indices");
		// Null is recorded as well, which lets a test see that a block unset the index buffer.
		indexBuffers.push_back(indexBuffer);
	}

	void setProgram(IProgram* program) override
	{
		calls.push_back("program");
		programs.push_back(program);
	}

	void draw(const Primitives& primitives) override
	{
		calls.push_back("draw");
		// Keeps a copy, so the caller's Primitives may be gone when the test looks.
		draws.push_back(primitives);
	}

	void end() override { calls.push_back("end"); }

	std::vector<const RenderTargetSet*> beginSets;
};

}

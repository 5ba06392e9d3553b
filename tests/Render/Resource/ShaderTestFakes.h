/*
 * Stands in for a program and a view by writing the calls they receive as lines of text into a
 * journal the test owns. When both share one journal, its order also shows how program calls and
 * view calls interleave. Neither owns the journal, so it must outlive them.
 */
#pragma once

#include <string>
#include <vector>
#include "Common/RenderFakes.h"
#include "Render/IProgram.h"
#include "Render/Types.h"

namespace korvane::render::test
{

using korvane::test::FakeTexture;

//! Records what reaches it, in order, as text.
class FakeProgram : public IProgram
{
public:
	explicit FakeProgram(std::vector<std::string>* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}

	const TypeInfo& getTypeInfo() const override { return IProgram::getClassTypeInfo(); }

	void destroy() override { note("destroy"); }

	// The value itself is not noted: a test sees which handle was reached, not what was passed.
	// The array setters add the length.
	void setFloatParameter(int32_t handle, float) override { note("float", handle); }

	void setFloatArrayParameter(int32_t handle, const float*, int32_t length) override { note("floats", handle, length); }

	void setVectorParameter(int32_t handle, const Vector4&) override { note("vector", handle); }

	void setVectorArrayParameter(int32_t handle, const Vector4*, int32_t length) override { note("vectors", handle, length); }

	void setMatrixParameter(int32_t handle, const Matrix44&) override { note("matrix", handle); }

	void setMatrixArrayParameter(int32_t handle, const Matrix44*, int32_t length) override { note("matrices", handle, length); }

	// A null texture gets its own wording, so a test can tell it from a call that was not made.
	void setTextureParameter(int32_t handle, ITexture* texture) override { note(texture ? "texture" : "no texture", handle); }

	void setStencilReference(uint32_t value) override { note("stencil", int32_t(value)); }

	const std::string& getName() const { return m_name; }

private:
	std::vector<std::string>* m_journal;
	std::string m_name;

	// Here -1 means "no number": note("floats", 1, 4) on "a" gives "a floats 1 4", and
	// note("destroy") gives "a destroy".
	void note(const char* what, int32_t a = -1, int32_t b = -1)
	{
		std::string line = m_name + " " + what;
		if (a != -1)
			line += " " + std::to_string(a);
		if (b != -1)
			line += " " + std::to_string(b);
		m_journal->push_back(line);
	}
};

//! Notes the program set and each draw's primitive count.
class FakeRenderView : public korvane::test::NullRenderView
{
public:
	explicit FakeRenderView(std::vector<std::string>* journal) : m_journal(journal) {}

	void setProgram(IProgram* program) override
	{
		// Unchecked cast: a program set on this view must be a FakeProgram or null.
		auto* fake = static_cast<FakeProgram*>(program);
		m_journal->push_back("view program " + (fake ? fake->getName() : std::string("none")));
	}

	void draw(const Primitives& primitives) override { m_journal->push_back("view draw " + std::to_string(primitives.count)); }

private:
	std::vector<std::string>* m_journal;
};

}

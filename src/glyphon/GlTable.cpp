/*
 * Fills a table of OpenGL function pointers by asking OSMesa for each one by name. LoadGlTable
 * goes through the slots and Take looks up and stores a single address. The table must be loaded
 * successfully before anything is called through it, because a failed lookup leaves a null pointer
 * in its slot.
 */
#include "glyphon/GlTable.h"

#include <GL/osmesa.h>

namespace vm {

namespace {

// F is deduced from the slot, so the address is cast to exactly that signature. The compiler
// cannot check that the name fits the slot; a wrong pairing shows only when called.
template <typename F> bool Take(F& slot, const char* name)
{
  slot = reinterpret_cast<F>(OSMesaGetProcAddress(name));
  return slot != nullptr;
}

} // namespace

bool LoadGlTable(TGlTable& gl)
{
  bool ok = true;
  // The &= form does not stop at the first failure as && would, so each slot is written, with an
  // address or null, and one missing entry makes the result false.
  ok &= Take(gl.Viewport, "glViewport");
  ok &= Take(gl.MatrixMode, "glMatrixMode");
  ok &= Take(gl.LoadIdentity, "glLoadIdentity");
  ok &= Take(gl.Frustum, "glFrustum");
  ok &= Take(gl.Rotated, "glRotated");
  ok &= Take(gl.Translated, "glTranslated");
  ok &= Take(gl.Scaled, "glScaled");
  ok &= Take(gl.PushMatrix, "glPushMatrix");
  ok &= Take(gl.PopMatrix, "glPopMatrix");
  ok &= Take(gl.ClearColor, "glClearColor");
  ok &= Take(gl.Clear, "glClear");
  ok &= Take(gl.Enable, "glEnable");
  ok &= Take(gl.Disable, "glDisable");
  ok &= Take(gl.LightModelfv, "glLightModelfv");
  ok &= Take(gl.LightModeli, "glLightModeli");
  ok &= Take(gl.Lightfv, "glLightfv");
  ok &= Take(gl.Lightf, "glLightf");
  ok &= Take(gl.Materialfv, "glMaterialfv");
  ok &= Take(gl.Materialf, "glMaterialf");
  ok &= Take(gl.ShadeModel, "glShadeModel");
  ok &= Take(gl.PolygonMode, "glPolygonMode");
  ok &= Take(gl.CullFace, "glCullFace");
  ok &= Take(gl.BlendFunc, "glBlendFunc");
  ok &= Take(gl.Begin, "glBegin");
  ok &= Take(gl.End, "glEnd");
  ok &= Take(gl.Vertex3d, "glVertex3d");
  ok &= Take(gl.Normal3d, "glNormal3d");
  ok &= Take(gl.Color3ub, "glColor3ub");
  ok &= Take(gl.LineWidth, "glLineWidth");
  ok &= Take(gl.GenLists, "glGenLists");
  ok &= Take(gl.NewList, "glNewList");
  ok &= Take(gl.EndList, "glEndList");
  ok &= Take(gl.CallList, "glCallList");
  ok &= Take(gl.DeleteLists, "glDeleteLists");
  ok &= Take(gl.GenTextures, "glGenTextures");
  ok &= Take(gl.DeleteTextures, "glDeleteTextures");
  ok &= Take(gl.BindTexture, "glBindTexture");
  ok &= Take(gl.TexImage2D, "glTexImage2D");
  ok &= Take(gl.TexParameteri, "glTexParameteri");
  ok &= Take(gl.TexEnvi, "glTexEnvi");
  ok &= Take(gl.TexGeni, "glTexGeni");
  ok &= Take(gl.TexGendv, "glTexGendv");
  ok &= Take(gl.PixelStorei, "glPixelStorei");
  ok &= Take(gl.Finish, "glFinish");
  return ok;
}

} // namespace vm

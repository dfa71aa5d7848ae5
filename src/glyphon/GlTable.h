#pragma once

#include <GL/gl.h>

namespace vm {

// The OpenGL entry points the renderer calls, taken from the off-screen context's own library.
// A gl* call by name would bind to whichever OpenGL library the host process loaded first,
// which knows nothing of that context and draws nothing.
struct TGlTable {
  void(GLAPIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(GLAPIENTRY* MatrixMode)(GLenum);
  void(GLAPIENTRY* LoadIdentity)();
  void(GLAPIENTRY* Frustum)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void(GLAPIENTRY* Rotated)(GLdouble, GLdouble, GLdouble, GLdouble);
  void(GLAPIENTRY* Translated)(GLdouble, GLdouble, GLdouble);
  void(GLAPIENTRY* Scaled)(GLdouble, GLdouble, GLdouble);
  void(GLAPIENTRY* PushMatrix)();
  void(GLAPIENTRY* PopMatrix)();
  void(GLAPIENTRY* ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
  void(GLAPIENTRY* Clear)(GLbitfield);
  void(GLAPIENTRY* Enable)(GLenum);
  void(GLAPIENTRY* Disable)(GLenum);
  void(GLAPIENTRY* LightModelfv)(GLenum, const GLfloat*);
  void(GLAPIENTRY* LightModeli)(GLenum, GLint);
  void(GLAPIENTRY* Lightfv)(GLenum, GLenum, const GLfloat*);
  void(GLAPIENTRY* Lightf)(GLenum, GLenum, GLfloat);
  void(GLAPIENTRY* Materialfv)(GLenum, GLenum, const GLfloat*);
  void(GLAPIENTRY* Materialf)(GLenum, GLenum, GLfloat);
  void(GLAPIENTRY* ShadeModel)(GLenum);
  void(GLAPIENTRY* PolygonMode)(GLenum, GLenum);
  void(GLAPIENTRY* CullFace)(GLenum);
  void(GLAPIENTRY* BlendFunc)(GLenum, GLenum);
  void(GLAPIENTRY* Begin)(GLenum);
  void(GLAPIENTRY* End)();
  void(GLAPIENTRY* Vertex3d)(GLdouble, GLdouble, GLdouble);
  void(GLAPIENTRY* Normal3d)(GLdouble, GLdouble, GLdouble);
  void(GLAPIENTRY* Color3ub)(GLubyte, GLubyte, GLubyte);
  void(GLAPIENTRY* LineWidth)(GLfloat);
  GLuint(GLAPIENTRY* GenLists)(GLsizei);
  void(GLAPIENTRY* NewList)(GLuint, GLenum);
  void(GLAPIENTRY* EndList)();
  void(GLAPIENTRY* CallList)(GLuint);
  void(GLAPIENTRY* DeleteLists)(GLuint, GLsizei);
  void(GLAPIENTRY* GenTextures)(GLsizei, GLuint*);
  void(GLAPIENTRY* DeleteTextures)(GLsizei, const GLuint*);
  void(GLAPIENTRY* BindTexture)(GLenum, GLuint);
  void(GLAPIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                               const GLvoid*);
  void(GLAPIENTRY* TexParameteri)(GLenum, GLenum, GLint);
  void(GLAPIENTRY* TexEnvi)(GLenum, GLenum, GLint);
  void(GLAPIENTRY* TexGeni)(GLenum, GLenum, GLint);
  void(GLAPIENTRY* TexGendv)(GLenum, GLenum, const GLdouble*);
  void(GLAPIENTRY* PixelStorei)(GLenum, GLint);
  void(GLAPIENTRY* Finish)();
};

// Fills the table from the current off-screen context; false when an entry is missing.
bool LoadGlTable(TGlTable& gl);

} // namespace vm

#version 330 core
// Power traces: each vertex is (fraction of the pane width, level in dBm);
// u_MVPMatrix maps that onto the screen, stretch and ground offset included.
// The fade image's quad passes its corners through the same way.
in vec2 a_position;

uniform mat4 u_MVPMatrix;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
}

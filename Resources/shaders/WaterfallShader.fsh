#version 330 core
// Samples the texel under the fragment exactly (no blending between
// neighbouring cells), tinted by the vertex colour.
in vec2 v_texCoord;
in vec4 v_color;

uniform sampler2D u_texture;
uniform vec2 textureSize;

out vec4 fragColor;

void main()
{
    vec2 texel = (floor(v_texCoord * textureSize) + 0.5) / textureSize;
    fragColor = v_color * texture(u_texture, texel);
}

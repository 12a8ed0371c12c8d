// The tool list both servers of the comparison serve: ten descriptors shaped like
// the interface's (a description and a small JSON schema each).
export const TOOLS = Array.from({ length: 10 }, (_, i) => ({
  name: `tool_${i}`,
  description: `Tool number ${i} of the research interface, searching and reading records.`,
  inputSchema: {
    type: 'object',
    properties: { query: { type: 'string' }, limit: { type: 'integer', minimum: 1, maximum: 100 } },
    required: ['query'],
  },
}));
